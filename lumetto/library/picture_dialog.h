// The file dialog that chooses an album's picture, in the interface language (a
// QLocale::Language number): its own words, and Qt's translation of the rest where installed.
#ifndef LUMETTO_LIBRARY_PICTURE_DIALOG_H
#define LUMETTO_LIBRARY_PICTURE_DIALOG_H

#include <QString>

class QFileDialog;

// Title, the name of the picture files' filter, the two buttons and the three field names.
void namePictureDialog(QFileDialog& dialog, int language);
// Runs the dialog over the home folder: the chosen file, or empty (also when the program quits
// while it runs). It blocks no other window.
QString choosePictureFile(int language);

#endif
