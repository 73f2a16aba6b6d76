// Merges 10 generated PDFs of 100 pages each through the merge model's build and save (level
// none), and times qpdf's own command-line merge of the same files in the same run. Prints the
// figures and their ratio; asserts nothing.

#include "PDFMergeModel.h"
#include "PDFMergePanels.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

using namespace qb;

namespace {

// Answers the model's requests without a user. chooseSaveDestination calls done before it returns,
// so a save never waits for a path. chooseFilesToAdd drops its callback, so inputs have to go in
// through addURLs.
class PresetPanels final : public PDFMergePanels
{
public:
    explicit PresetPanels(QString destination)
        : m_destination(std::move(destination))
    { }
    void chooseFilesToAdd(const LiveText &, const LiveText &, std::function<void(const QStringList &)>) override { }
    void chooseSaveDestination(const QString &, const QString &,
                               std::function<void(const std::optional<QString> &)> done) override
    {
        done(m_destination);
    }
    void reveal(const QString &) override { }

private:
    QString m_destination;
};

// At 72 dots per inch one unit is one point, so the last line's baseline lies at 120 + 39 * 16 =
// 744, inside A4's height of 842.
void writeInput(const QString &path, int file, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    // Declared after the writer and so destroyed before it. Ending the painter completes the PDF,
    // which makes the file ready to read when this function returns.
    QPainter painter(&writer);
    for (int p = 0; p < pages; ++p) {
        // A page is already open when painting begins, so a call for page 0 would leave a blank
        // first page.
        if (p > 0)
            writer.newPage();
        painter.drawText(QPointF(60, 80), QStringLiteral("File %1, page %2").arg(file).arg(p + 1));
        for (int line = 0; line < 40; ++line)
            painter.drawText(QPointF(60, 120 + line * 16), QStringLiteral("Line %1 of sample text").arg(line));
    }
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    QStringList inputs;
    for (int i = 0; i < 10; ++i) {
        inputs << dir.filePath(QStringLiteral("in-%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
        writeInput(inputs.last(), i, 100);
    }

    // Several rounds, each side in turn, so that a busy moment does not decide the figures.
    constexpr int kRounds = 5;
    std::vector<qint64> adds, saves, totals, qpdfs;
    QString message;
    int pages = 0;
    for (int round = 0; round < kRounds; ++round) {
        const QString ours = dir.filePath(QStringLiteral("model-%1.pdf").arg(round));
        PresetPanels panels(ours);
        PDFMergeModel model;
        model.setPanels(&panels);
        model.saver().setOpenAfterSave(false);
        QElapsedTimer timer;
        timer.start();
        model.addURLs(inputs);
        // Covers what addURLs does before it returns; anything left for later would count towards
        // the save.
        const qint64 addMs = timer.elapsed();
        QEventLoop loop;
        // Connected before save starts so that the end of the work cannot be missed. An empty
        // busyText means idle. With loop as the context object, the connection ends with this
        // round.
        QObject::connect(&model.saver(), &PDFMergeSaver::busyTextChanged, &loop, [&] {
            if (!model.saver().busyText())
                loop.quit();
        });
        timer.restart();
        model.saver().save(false);
        // A save that has already finished would have called quit before exec, where it has no
        // effect, and the loop would then wait for a signal that does not come again.
        if (model.saver().busyText())
            loop.exec();
        const qint64 saveMs = timer.elapsed();
        adds.push_back(addMs);
        saves.push_back(saveMs);
        totals.push_back(addMs + saveMs);
        pages = int(model.document().pages().size());
        message = model.message().value_or(QString());

        QStringList args{QStringLiteral("--empty"), QStringLiteral("--pages")};
        args += inputs;
        args << QStringLiteral("--") << dir.filePath(QStringLiteral("qpdf.pdf"));
        // Restarted before the process starts, so launching qpdf is part of its figure.
        timer.restart();
        QProcess qpdf;
        qpdf.start(QStringLiteral("qpdf"), args);
        qpdf.waitForFinished(-1);
        // A non-zero exit is stored as -1, which sorts first. Three such rounds of the five make
        // the median -1, and both ratios then print as 0.00.
        qpdfs.push_back(qpdf.exitCode() == 0 ? timer.elapsed() : -1);
    }
    // Takes a copy, so the series keeps its round order. Five values give index 2, the middle one;
    // an empty series is not allowed.
    const auto median = [](std::vector<qint64> values) {
        std::sort(values.begin(), values.end());
        return values[values.size() / 2];
    };
    const qint64 qpdfMs = median(qpdfs);
    std::printf("pages merged: %d (message: %s), medians of %d rounds\n", pages, qPrintable(message), kRounds);
    // The total is the median of each round's own sum, so it need not equal the two medians above
    // it added together.
    std::printf("model add: %lld ms\nmodel build + save: %lld ms\nmodel add + build + save: %lld ms\n"
                "qpdf --empty --pages: %lld ms\n",
                median(adds), median(saves), median(totals), qpdfMs);
    std::printf("ratio model/qpdf: add + save %.2f (goal <= 0.3), save alone %.2f\n",
                qpdfMs > 0 ? double(median(totals)) / double(qpdfMs) : 0.0,
                qpdfMs > 0 ? double(median(saves)) / double(qpdfMs) : 0.0);
    return 0;
}
