// Saves a picture of the main window as it shows on this system's display,
// with any start-up message left unshown:
//   screenshot OUTPUT.png [LIST]
// where LIST names a list to show open (ComDevies, ComSounds, Combo2, Combo1).
// The window speaks the desktop's language, as the program does.
#include "Form1.h"
#include "LinuxMidiPlatformAssembly.h"
#include "UiLanguage.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLocale>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <filesystem>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2 && argc != 3) {
        std::fprintf(stderr, "usage: %s OUTPUT.png [LIST]\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const QString listName = argc == 3 ? QString::fromLocal8Bit(argv[2]) : QString();
    const std::filesystem::path applicationDirectory = QCoreApplication::applicationDirPath().toStdString();
    UseLanguage(LanguageFor(QLocale::system().uiLanguages()));
    const auto platform = CreateLinuxMidiPlatform(applicationDirectory);
    Form1 window(*platform, applicationDirectory, [](const QString&, const QString&) {});
    window.show();

    int result = 1;
    QTimer::singleShot(500, [&] {
        if (listName.isEmpty()) {
            result = window.grab().save(output) ? 0 : 1;
            app.exit(result);
            return;
        }
        auto* list = window.findChild<QComboBox*>(listName);
        if (!list) {
            std::fprintf(stderr, "no list named %s\n", qPrintable(listName));
            app.exit(2);
            return;
        }
        list->showPopup();
        // The open list is a window of its own: take the screen under both.
        QTimer::singleShot(500, [&, list] {
            const QRect area = window.frameGeometry().united(list->view()->window()->frameGeometry());
            const QPixmap picture = window.screen()->grabWindow(0, area.x(), area.y(), area.width(), area.height());
            result = picture.save(output) ? 0 : 1;
            app.exit(result);
        });
    });
    app.exec();
    return result;
}
