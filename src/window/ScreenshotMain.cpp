// Saves a picture of the main window as it shows on this system's display,
// with any start-up message left unshown: screenshot OUTPUT.png
#include "Form1.h"
#include "SystemMidiPlatform.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>

#include <cstdio>
#include <filesystem>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.png\n", argv[0]);
        return 2;
    }
    const QString output = QString::fromLocal8Bit(argv[1]);
    const std::filesystem::path applicationDirectory = QCoreApplication::applicationDirPath().toStdString();
    const auto platform = CreateSystemMidiPlatform(applicationDirectory);
    Form1 window(*platform, applicationDirectory, [](const QString&, const QString&) {});
    window.show();

    int result = 1;
    QTimer::singleShot(500, [&] {
        const QPixmap picture = window.grab();
        result = picture.save(output) ? 0 : 1;
        app.exit(result);
    });
    app.exec();
    return result;
}
