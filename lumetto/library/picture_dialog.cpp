#include "library/picture_dialog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include "base/text_column.h"

namespace {

struct DialogWords {
    const char* title;
    const char* filter;
    const char* open;
    const char* cancel;
    const char* fileName;
    const char* fileType;
    const char* lookIn;
};

// English, French, Korean, Chinese.
const DialogWords kWords[4] = {
    {"Please choose a file", "Image files", "Open", "Cancel", "File name:", "Files of type:", "Look in:"},
    {"Choisissez un fichier", "Fichiers d'image", "Ouvrir", "Annuler", "Nom du fichier :", "Type de fichier :",
     "Regarder dans :"},
    {"파일을 선택하세요", "이미지 파일", "열기", "취소", "파일 이름:", "파일 형식:", "찾는 위치:"},
    {"请选择文件", "图片文件", "打开", "取消", "文件名：", "文件类型：", "查找范围："},
};

}  // namespace

void namePictureDialog(QFileDialog& dialog, int language) {
    const DialogWords& words = kWords[textColumn(language)];
    dialog.setWindowTitle(QString::fromUtf8(words.title));
    dialog.setNameFilter(QString::fromUtf8(words.filter) + QStringLiteral(" (*.jpg *.png *.jpeg)"));
    dialog.setLabelText(QFileDialog::Accept, QString::fromUtf8(words.open));
    dialog.setLabelText(QFileDialog::Reject, QString::fromUtf8(words.cancel));
    dialog.setLabelText(QFileDialog::FileName, QString::fromUtf8(words.fileName));
    dialog.setLabelText(QFileDialog::FileType, QString::fromUtf8(words.fileType));
    dialog.setLabelText(QFileDialog::LookIn, QString::fromUtf8(words.lookIn));
}

QString choosePictureFile(int language) {
    // Qt's own words of the dialog (its views, tips and menus), while it is open.
    QTranslator qtWords;
    const QLocale locale(static_cast<QLocale::Language>(language));
    const bool translated = language != QLocale::English &&
                            qtWords.load(locale, QStringLiteral("qtbase"), QStringLiteral("_"),
                                         QLibraryInfo::location(QLibraryInfo::TranslationsPath)) &&
                            QCoreApplication::installTranslator(&qtWords);
    QFileDialog dialog(nullptr, QString(), QDir::homePath());
    // Modal to no window, so that it blocks none: Qt drops a close of a window that an
    // application-modal dialog blocks, and the main window's close must end the program.
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    namePictureDialog(dialog, language);
    const bool chosen = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (translated) QCoreApplication::removeTranslator(&qtWords);
    return chosen ? dialog.selectedFiles().first() : QString();
}
