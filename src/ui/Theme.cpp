#include "ui/Theme.h"

namespace tolvane {

QString applicationStyleSheet()
{
    return QStringLiteral(R"(
QPushButton { background: #ffffff; border: 1px solid #dcdfe6; border-radius: 4px; padding: 5px 15px; color: #333; }
QPushButton:hover { color: #11b4a0; border-color: #88d9cf; background: #e7f7f5; }
QPushButton:pressed { color: #0e9a89; border-color: #0e9a89; }
QPushButton:disabled { color: #b0b0b0; background: #f5f5f5; border-color: #e4e7ed; }
QPushButton[primary="true"] { background: #11b4a0; border-color: #11b4a0; color: white; }
QPushButton[primary="true"]:hover { background: #41c3b3; border-color: #41c3b3; color: white; }
QPushButton[primary="true"]:disabled { background: #88d9cf; border-color: #88d9cf; color: white; }
QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDoubleSpinBox, QComboBox {
  border: 1px solid #dcdfe6; border-radius: 4px; padding: 4px 6px; background: white;
  selection-background-color: #11b4a0; }
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QComboBox:focus { border-color: #11b4a0; }
QCheckBox[large="true"] { font-size: 15px; spacing: 8px; }
QCheckBox[large="true"]::indicator { width: 18px; height: 18px; }
QCheckBox::indicator { width: 14px; height: 14px; border: 1px solid #dcdfe6; border-radius: 2px; background: white; }
QCheckBox::indicator:hover { border-color: #11b4a0; }
QCheckBox::indicator:checked { background: #11b4a0; border: 1px solid #11b4a0; image: url(:/ui/check.svg); }
QTableView { gridline-color: #ebeef5; selection-background-color: #e7f7f5; selection-color: #333; }
QHeaderView::section { background: #f5f7fa; border: none; border-right: 1px solid #ebeef5; border-bottom: 1px solid #ebeef5; padding: 6px; font-weight: bold; color: #555; }
QScrollArea { border: none; }
a { color: #11b4a0; }
)");
}

} // namespace tolvane
