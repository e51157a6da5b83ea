#pragma once

#include <QApplication>
#include <QFileDialog>

namespace larkspin::test {

// The file dialog on screen, if any.
inline QFileDialog* shownFileDialog()
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

} // namespace larkspin::test
