// The soak: the window plays the shipped song again and again through its
// play button against the built-in synthesizer on JACK, and the process's
// private memory, threads and open files are compared before and after.
// Usage: tonwick_soak [SONGS=50] [TICK_MS=10]; SOAK_EVERY_SONG=1 prints every
// song, not every tenth. Run it through bench/soak.sh, which provides the
// JACK server and the offscreen platform.
//
// The platform is the program's own (CreateMidiPlatform: the module, devices
// opened in the background). Each song chooses device entry 0 again, so
// closing and reopening the synthesizer and playing every line are repeated,
// and a leak in any of them grows with the number of songs. A clock faster than the song's own
// 150 ms plays the same messages in less time.

#include "Form1.h"
#include "MidiPlatformFactory.h"

#include <QApplication>
#include <QPushButton>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>
#include <vector>

namespace {

struct Usage {
    long privateKiB = 0; // RssAnon
    long heapInUseKiB = 0; // what malloc has handed out and not had back
    long threads = 0;
    long openFiles = 0;
};

long StatusField(const std::string& field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind(field + ":", 0) == 0) return std::stol(line.substr(field.size() + 1));
    }
    return -1;
}

// Freed memory that the allocator keeps for reuse is handed back first, so
// that what remains is memory still in use.
Usage Measure() {
    malloc_trim(0);
    Usage usage;
    usage.privateKiB = StatusField("RssAnon");
    usage.heapInUseKiB = static_cast<long>(mallinfo2().uordblks / 1024);
    usage.threads = StatusField("Threads");
    for ([[maybe_unused]] const auto& fd : std::filesystem::directory_iterator("/proc/self/fd")) ++usage.openFiles;
    return usage;
}

void Print(const char* when, const Usage& usage) {
    std::printf("%-24s private %6ld KiB   heap in use %6ld KiB   threads %2ld   open files %2ld\n", when,
                usage.privateKiB, usage.heapInUseKiB, usage.threads, usage.openFiles);
}

// The least-squares slope of `values` over their index: the growth per song
// with page-sized jitter of single readings averaged out.
double Slope(const std::vector<double>& values) {
    const double n = static_cast<double>(values.size());
    if (n < 2) return 0;
    double meanX = (n - 1) / 2, meanY = 0;
    for (double v : values) meanY += v / n;
    double covariance = 0, variance = 0;
    for (std::size_t i = 0; i < values.size(); ++i) {
        covariance += (static_cast<double>(i) - meanX) * (values[i] - meanY);
        variance += (static_cast<double>(i) - meanX) * (static_cast<double>(i) - meanX);
    }
    return covariance / variance;
}

} // namespace

int main(int argc, char* argv[]) {
    PrepareMidiPlatform();
    std::setvbuf(stdout, nullptr, _IOLBF, 0); // progress shows as it comes, also into a file
    QApplication app(argc, argv);
    const int songs = argc > 1 ? std::stoi(argv[1]) : 50;
    const int tickMs = argc > 2 ? std::stoi(argv[2]) : 10;
    // Qt's pool threads, used once at start-up, would otherwise end 30 s
    // later and read as a change in the thread count.
    QThreadPool::globalInstance()->setExpiryTimeout(-1);

    const std::filesystem::path directory = QCoreApplication::applicationDirPath().toStdU16String();
    const auto platform = CreateMidiPlatform(directory, [&app](std::function<void()> task) {
        QMetaObject::invokeMethod(&app, std::move(task), Qt::QueuedConnection);
    });
    int boxes = 0;
    Form1 window(*platform, directory, [&](const QString& title, const QString& text) {
        ++boxes;
        std::fprintf(stderr, "box: %s: %s\n", qPrintable(title), qPrintable(text));
    });
    window.show();
    auto* play = window.findChild<QPushButton*>(QStringLiteral("Command2"));
    if (!play) {
        std::fprintf(stderr, "the window has no play button\n");
        return 1;
    }
    window.SongTimer().SetPeriod(std::chrono::milliseconds(tickMs));

    // The first song is a warm-up: libraries and caches settle in it.
    int played = -1;
    Usage before;
    Usage after;
    std::vector<double> privateAfterSong; // KiB after songs 1, 2, ...
    QTimer watch;
    watch.setInterval(20);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (!play->isEnabled()) return; // a song is playing
        const Usage now = Measure();
        if (played == 0) before = now;
        if (played > 0) privateAfterSong.push_back(static_cast<double>(now.privateKiB));
        if (played > 0 && (played % 10 == 0 || std::getenv("SOAK_EVERY_SONG")))
            Print(("after song " + std::to_string(played)).c_str(), now);
        if (played == songs) {
            after = now; // while the window and its device are still open
            app.quit();
            return;
        }
        ++played;
        play->click();
    });
    watch.start();
    app.exec();

    std::printf("%d songs of the shipped song, clock %d ms, built-in synthesizer on JACK\n", songs, tickMs);
    Print("after the warm-up song", before);
    Print("after the songs", after);
    std::printf("growth per song: private %.2f KiB (fitted over every song: %.2f KiB), heap in use %.2f KiB, "
                "threads %.2f, open files %.2f; message boxes: %d\n",
                static_cast<double>(after.privateKiB - before.privateKiB) / songs, Slope(privateAfterSong),
                static_cast<double>(after.heapInUseKiB - before.heapInUseKiB) / songs,
                static_cast<double>(after.threads - before.threads) / songs,
                static_cast<double>(after.openFiles - before.openFiles) / songs, boxes);
    return boxes == 0 ? 0 : 1;
}
