#pragma once

class QDialogButtonBox;
class QMessageBox;

// The program's own dialogs and message boxes name their standard buttons in
// Russian themselves: Qt's translations are a package a machine may lack, and
// a box must show the button its text tells the user to press ("Не сохранять").
// Qt's own windows (file and print dialogs) take Qt's translations.
void nameButtonsInRussian(QDialogButtonBox& buttons);
void nameButtonsInRussian(QMessageBox& box);
