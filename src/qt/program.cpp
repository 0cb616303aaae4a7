// kld2kml: the window that turns KLD track files into KML documents.

#include <QApplication>

#include "main.h"
#include "qt_seams.h"
#include "settings.h"

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    QtOpenDialog openDialog;
    QtSaveDialog saveDialog;
    QtMessageBoxes messages;
    TForm1 Form1({openDialog, saveDialog, messages, kld2kml::settingsFile()});
    Form1.show();
    return QApplication::exec();
}
