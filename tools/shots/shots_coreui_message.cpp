// Renders the message dialog in its three styles into the folder given as argument.
#include "VMessage.h"

#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPushButton>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QString dir = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
    QDir().mkpath(dir);
    struct Shot
    {
        const char* file;
        const char* text;
        const char* title;
        // 0 shows a prompt and no buttons, 4 labels the buttons Yes and No, and any other value,
        // here 8, labels them Retry and Cancel.
        int style;
    };
    const Shot shots[] = {
        {"frmVMessage_inform.png", "Clocked IN Successfully!", "Zelpunch", 0},
        {"frmVMessage_yesno.png", "Finger template already exists!\rReplace template?", "", 4},
        {"frmVMessage_retry.png", "Couldn't save the record, table locked by another user",
         "Error!", 8},
    };
    for (const Shot& s : shots) {
        // A new dialog for each picture, so buttons shown for one style cannot carry over to the
        // next.
        frmVMessage dlg;
        dlg.setWindowTitle(QString::fromLatin1(s.title));
        // The yes/no text has a bare \r as its line break, so the texts pass through displayText
        // before they reach the label.
        dlg.lblMessage->setText(frmVMessage::displayText(QString::fromLatin1(s.text)));
        dlg.nMode = s.style;
        if (s.style == 0) {
            dlg.lblPrompt->setText(QStringLiteral("Press any key to continue"));
        } else {
            dlg.cmd1->setText(s.style == 4 ? QStringLiteral("Yes") : QStringLiteral("Retry"));
            dlg.cmd2->setText(s.style == 4 ? QStringLiteral("No") : QStringLiteral("Cancel"));
            dlg.cmd1->show();
            dlg.cmd2->show();
        }
        dlg.show();
        // Lets the shown window finish its layout and painting before it is grabbed.
        QApplication::processEvents();
        dlg.grab().save(QDir(dir).filePath(QString::fromLatin1(s.file)));
    }
    return 0;
}
