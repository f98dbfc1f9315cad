/*
 * The column function builds nothing and returns a null picture button for any window and field.
 */
#include "ui/shell/operator_column.h"

namespace calvex {

PictureButton* BuildOperatorColumn(QWidget*, QLineEdit*) { return nullptr; }

}  // namespace calvex
