#include <QApplication>

#include "AppSetup.h"
#include "Form1.h"
#include "GameFolders.h"

int main(int argc, char* argv[]) {
    qob::prepareApplication();
    QApplication app(argc, argv);
    qob::setUpApplication();
    const qob::GameFolders folders = qob::findGameFolders(QApplication::applicationDirPath());
    qob::Form1 form(
        {.programFolder = folders.data, .siteUrl = QOB_SITE_URL, .installed = folders.installed});
    form.Form_Load();
    form.show();
    return QApplication::exec();
}
