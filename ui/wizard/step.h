#pragma once

#include <QLineEdit>
#include <QTimer>
#include <array>

#include "ui/toolkit/controls.h"
#include "ui/toolkit/window.h"

namespace calvex {

// The equation wizard: builds an equation step by step, wrapping each step in brackets.
class Step : public CalvexWindow {
  Q_OBJECT
 public:
  // The table holds rows 1 to kRowCount; a submission beyond them is refused with a message.
  static constexpr int kRowCount = 5;
  // A new row's caption slides from kCaptionStart to kCaptionEnd, kCaptionStep twips per tick.
  static constexpr int kCaptionStart = 7660;
  static constexpr int kCaptionEnd = 5060;
  static constexpr int kCaptionStep = 100;

  explicit Step(Windows& windows);

  void Load() override;
  void Resized() override;

  // The controls of row 1 to kRowCount: its step text, its caption and its edit link.
  LabelButton* StepText(int row) const { return step_texts_.at(row); }
  QLabel* Caption(int row) const { return captions_.at(row); }
  LabelButton* EditLink(int row) const { return edit_links_.at(row); }
  // The row that holds the newest step: StepCount up to kRowCount, then the last row; 0 for none.
  int NewestRow() const;

  QWidget* lblTop = nullptr;         // the bar
  LabelButton* lblDone = nullptr;    // "Compute"
  LabelButton* lbl10 = nullptr;      // "Add to Library"
  LabelButton* lblClear = nullptr;   // "Clear"
  LabelButton* Label8 = nullptr;     // "Close"
  LabelButton* lblNext = nullptr;    // "Next >"
  QLabel* Label7 = nullptr;          // the question
  QWidget* Image15 = nullptr;        // the hint below the field
  PictureButton* Image14 = nullptr;  // quick help
  QLabel* lblFind = nullptr;         // the row text handed to the edit dialog
  QTimer* Timer1 = nullptr;          // slides the newest caption into place
  QLineEdit* Text1 = nullptr;        // the field
  QLineEdit* Text2 = nullptr;        // the result box
  int StepCount = 0;

 private:
  char32_t FilterKey(char32_t key);
  void ShowBracketMessage();
  // Adds the field's text as the next row; by_next tells the Next button from the Enter key.
  void Submit(bool by_next);
  void SlideCaption();
  void FinishSlide(int row);
  void InsertRow(int row);
  void EditRow(int row);
  void Compute();
  void AddToLibrary();
  void Clear();
  void Close();

  std::array<LabelButton*, kRowCount + 1> step_texts_{};
  std::array<QLabel*, kRowCount + 1> captions_{};
  std::array<LabelButton*, kRowCount + 1> edit_links_{};
  // Caption positions in twips: a tick of 100 twips is not a whole number of pixels.
  std::array<int, kRowCount + 1> caption_left_{};
};

}  // namespace calvex
