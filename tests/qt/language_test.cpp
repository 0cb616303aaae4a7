// The window in the user's language, as the program sets it up: Qt's own
// words in its file dialog and message boxes from Qt's translation, the
// window's own texts (the save dialog's types, the replace question) from the
// form layer's rule. Run once under LANG=zh_CN.UTF-8 and once under
// LANG=en_US.UTF-8; KLD2KML_EXPECTED_LANGUAGE (zh or en) says which.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <QApplication>
#include <QDir>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTranslator>

#include "main.h"
#include "qt_seams.h"
#include "toolkit_language.h"
#include "track_file_builder.h"
#include "window_texts.h"

namespace fs = std::filesystem;

namespace {

bool expectChinese()
{
    const char* expected = std::getenv("KLD2KML_EXPECTED_LANGUAGE");
    return expected && std::string(expected) == "zh";
}

// Hands the next modal dialog of type Dialog, once it is open, to `answer`.
template <class Dialog, class Answer>
void whenOpen(Answer answer)
{
    auto* poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, [poll, answer] {
        if (auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget())) {
            poll->stop();
            poll->deleteLater();
            answer(dialog);
        }
    });
    poll->start(10);
}

// The text of the button that accepts a file dialog (Save, or Open).
QString acceptButtonText(QFileDialog& dialog)
{
    for (QAbstractButton* button : dialog.findChild<QDialogButtonBox*>()->buttons())
        if (dialog.findChild<QDialogButtonBox*>()->buttonRole(button) == QDialogButtonBox::AcceptRole)
            return button->text();
    return {};
}

}  // namespace

class LanguageTest : public QObject {
    Q_OBJECT

private slots:
    void theSaveDialogAndTheQuestionSpeakTheUsersLanguage();
};

void LanguageTest::theSaveDialogAndTheQuestionSpeakTheUsersLanguage()
{
    const bool chinese = expectChinese();
    QCOMPARE(userUiLanguage(), chinese ? kld2kml::form::UiLanguage::chinese : kld2kml::form::UiLanguage::english);
    QTranslator toolkitWords;
    const bool translated = installToolkitTranslation(toolkitWords);
    if (chinese) QVERIFY(translated);

    QTemporaryDir folder;
    const fs::path work = folder.path().toStdString();
    QVERIFY(kld2kml::test::TrackFileBuilder(1).slot({kld2kml::test::kFirstPoint}).writeTo(work / "walk.cld"));
    std::ofstream(work / "day.kml") << "kept";

    QtOpenDialog openDialog;
    QtSaveDialog saveDialog;
    QtMessageBoxes messages;
    kld2kml::DesktopOpener pages;
    TForm1 Form1({openDialog, saveDialog, messages, work / "config.ini", userUiLanguage(), pages});

    // The save dialog: its accept button and its types; the name of a file
    // that is there, so that the question follows.
    QString saveButton;
    QStringList types;
    QString question;
    QString yesButton;
    QString noButton;
    int dialogsShown = 0;
    std::function<void(QFileDialog*)> answerSave = [&](QFileDialog* dialog) {
        ++dialogsShown;
        if (dialogsShown > 1) {
            dialog->reject();
            return;
        }
        saveButton = acceptButtonText(*dialog);
        types = dialog->nameFilters();
        whenOpen<QMessageBox>([&](QMessageBox* box) {
            question = box->text();
            yesButton = box->button(QMessageBox::Yes)->text();
            noButton = box->button(QMessageBox::No)->text();
            // No: the save dialog comes back, and is cancelled.
            whenOpen<QFileDialog>(answerSave);
            box->button(QMessageBox::No)->click();
        });
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        name->setText(folder.filePath("day"));
        QTest::keyClick(name, Qt::Key_Return);
    };
    whenOpen<QFileDialog>(answerSave);
    Form1.convertWhenShown({work / "walk.cld"});
    Form1.show();
    QTRY_COMPARE_WITH_TIMEOUT(dialogsShown, 2, 10000);

    const QString dayKml = QDir::toNativeSeparators(folder.filePath("day.kml"));
    if (chinese) {
        QCOMPARE(saveButton, QStringLiteral("保存(&S)"));
        QCOMPARE(yesButton, QStringLiteral("是(&Y)"));
        QCOMPARE(noButton, QStringLiteral("否(&N)"));
        QCOMPARE(types.value(1), QStringLiteral("GPX 文件 (*.gpx)"));
        QCOMPARE(question, dayKml + QStringLiteral(" 已存在。要替换它吗？"));
    } else {
        QCOMPARE(saveButton, QStringLiteral("&Save"));
        QCOMPARE(yesButton, QStringLiteral("&Yes"));
        QCOMPARE(noButton, QStringLiteral("&No"));
        QCOMPARE(types.value(1), QStringLiteral("GPX files (*.gpx)"));
        QCOMPARE(question, dayKml + QStringLiteral(" already exists. Replace it?"));
    }
    // The KML type is the system's own text in both.
    QCOMPARE(types.value(0), QStringLiteral("google earth files (*.kml)"));
}

QTEST_MAIN(LanguageTest)
#include "language_test.moc"
