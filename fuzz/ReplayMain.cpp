// Runs a fuzz target over every file of the corpus folders named on the command line, so that
// an ordinary build checks the committed corpus without a fuzzing engine. A crash fails the
// run; an empty or missing folder fails it too, since it would check nothing.
#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <cstdint>
#include <cstdio>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char* argv[])
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_FOLDER...\n", argv[0]);
        return 2;
    }
    for (int folder = 1; folder < argc; ++folder) {
        int replayed = 0;
        QDirIterator files(QString::fromLocal8Bit(argv[folder]), QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "cannot read %s\n", qPrintable(file.fileName()));
                return 1;
            }
            const QByteArray input = file.readAll();
            LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(input.constData()),
                                   size_t(input.size()));
            ++replayed;
        }
        if (replayed == 0) {
            std::fprintf(stderr, "no corpus files in %s\n", argv[folder]);
            return 1;
        }
        std::printf("replayed %d inputs from %s\n", replayed, argv[folder]);
    }
    return 0;
}
