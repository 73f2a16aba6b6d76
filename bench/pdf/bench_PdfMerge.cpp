// Merges 20 generated PDFs of 50 pages each through the merge model's build and save (level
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
#include <cstdio>

using namespace qb;

namespace {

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

void writeInput(const QString &path, int file, int pages)
{
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int p = 0; p < pages; ++p) {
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
    for (int i = 0; i < 20; ++i) {
        inputs << dir.filePath(QStringLiteral("in-%1.pdf").arg(i, 2, 10, QLatin1Char('0')));
        writeInput(inputs.last(), i, 50);
    }

    const QString ours = dir.filePath(QStringLiteral("model.pdf"));
    PresetPanels panels(ours);
    PDFMergeModel model;
    model.setPanels(&panels);
    model.saver().setOpenAfterSave(false);
    QElapsedTimer timer;
    timer.start();
    model.addURLs(inputs);
    const qint64 addMs = timer.elapsed();
    QEventLoop loop;
    QObject::connect(&model.saver(), &PDFMergeSaver::busyTextChanged, &loop, [&] {
        if (!model.saver().busyText())
            loop.quit();
    });
    timer.restart();
    model.saver().save(false);
    if (model.saver().busyText())
        loop.exec();
    const qint64 saveMs = timer.elapsed();

    QStringList args{QStringLiteral("--empty"), QStringLiteral("--pages")};
    args += inputs;
    args << QStringLiteral("--") << dir.filePath(QStringLiteral("qpdf.pdf"));
    timer.restart();
    QProcess qpdf;
    qpdf.start(QStringLiteral("qpdf"), args);
    qpdf.waitForFinished(-1);
    const qint64 qpdfMs = timer.elapsed();

    std::printf("pages merged: %d (message: %s)\n", int(model.document().pages().size()),
                qPrintable(model.message().value_or(QString())));
    std::printf("model add: %lld ms\nmodel build + save: %lld ms\nqpdf --empty --pages: %lld ms (exit %d)\n", addMs,
                saveMs, qpdfMs, qpdf.exitCode());
    std::printf("ratio model/qpdf: %.2f\n", qpdfMs > 0 ? double(saveMs) / double(qpdfMs) : 0.0);
    return 0;
}
