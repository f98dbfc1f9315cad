# Orca's settings for the spoken journey, loaded by Orca as its user customizations: every
# utterance goes to the transcript file named by CALVEX_SPEECH, one line each, as Orca logs it;
# nothing goes to a speech synthesizer or a braille display; typed keys are not echoed.
import logging
import os

import orca.settings as settings

settings.speechServerFactory = None
settings.enableKeyEcho = False
settings.enableEchoByCharacter = False
settings.enableEchoByWord = False
settings.enableBraille = False
settings.enableSound = False
settings.enableTutorialMessages = False

_transcript = logging.FileHandler(os.environ["CALVEX_SPEECH"], encoding="utf-8")
_transcript.setFormatter(logging.Formatter("%(message)s"))
logging.getLogger("speech").addHandler(_transcript)
