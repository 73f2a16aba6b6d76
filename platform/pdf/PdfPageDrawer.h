#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

class QTemporaryFile;

namespace qb {

class CancelToken;
class PdfDocument;

enum class PageDrawStatus {
    drawn,
    tooComplex, // its drawing instructions unpack beyond the limit (PdfDocument::contentWithin)
    timedOut, // drawing it took longer than allowed and was stopped
    cancelled,
    failed, // no such page, or it could not be drawn
    unreadable, // the file is no PDF that can be read
    helperFailed, // the helper is missing, could not start, or died twice on this page
};

struct PageDrawing {
    QImage image; // Format_RGB32 of the size asked for; null unless drawn
    PageDrawStatus status = PageDrawStatus::failed;
    bool isDrawn() const { return status == PageDrawStatus::drawn; }
};

// What one draw may take: a time limit (none: pageTimeLimit()), and ways to stop it early.
struct PageDrawBounds {
    std::optional<std::chrono::milliseconds> time;
    CancelToken *cancel = nullptr; // cancelling ends the draw at once
    std::function<bool()> keepGoing; // asked a few times a second; false ends the draw
};

// Draws the pages of one PDF file in a helper process (quillbrook-pdf-render), so that a page
// which would take minutes to draw is stopped after a time limit, or at once when it is no longer
// wanted, and a renderer that runs out of memory or crashes takes only the helper with it. The
// helper is started on the first draw and kept for the next ones (starting it costs more than a
// thumbnail); it ends when this object goes, when stop() is called, and on its own after a while
// without requests. A helper that ends, however it ends, is collected at once (no finished process
// is left waiting for the next draw), and started again by the next draw; one that dies while
// drawing a page is not asked to draw that page again (`helperFailed`).
//
// One draw runs at a time (others wait); cancel() and stop() may be called from any thread.
class PdfPageDrawer final
{
    Q_DISABLE_COPY_MOVE(PdfPageDrawer)
public:
    // With `identity` (PdfDocument::fileIdentity()), only that very file is drawn: another put
    // at the path since (a merge saved over one of its inputs) is `unreadable`.
    explicit PdfPageDrawer(const QString &path, const QString &identity = {});
    // Draws the file `document` opened, also after another is put at its path: this object
    // holds a descriptor of it, which each helper gets. When none can be had (the document let
    // its descriptor go and its path names another file now), as with the path and identity.
    explicit PdfPageDrawer(const PdfDocument &document);
    // For a document held in memory (a merge being built): its bytes go to a private temporary
    // file, removed with this object. A null pointer when that file cannot be written.
    static std::unique_ptr<PdfPageDrawer> forBytes(const QByteArray &bytes);
    ~PdfPageDrawer();

    QString path() const { return m_path; }
    // The page as it is shown (crop box, rotation), stretched to `pixels`, on white.
    PageDrawing draw(int index, QSize pixels, const PageDrawBounds &bounds = {});
    // Ends the draw under way, which reports `cancelled`; later draws are not affected.
    void cancel();
    // Ends the helper now; the next draw starts another.
    void stop();
    // The helper's process id while one runs, 0 otherwise (tests end it from outside).
    qint64 helperProcess() const;

    // How long one page may take, the time to start the helper included, unless a draw says
    // otherwise. Tests shorten it.
    static constexpr std::chrono::milliseconds defaultPageTimeLimit{30000};
    static std::chrono::milliseconds pageTimeLimit();
    static void setPageTimeLimit(std::chrono::milliseconds limit);
    // How long a helper waits for another request before it ends. Tests shorten it.
    static constexpr std::chrono::milliseconds defaultIdleTime{30000};
    static std::chrono::milliseconds idleTime();
    static void setIdleTime(std::chrono::milliseconds time);
    // The helper beside the PDF engine; tests may name another (empty restores it).
    static QString program();
    static void setProgram(const QString &path);

private:
    struct Helper;
    struct Wait;
    explicit PdfPageDrawer(const QString &path, std::unique_ptr<QTemporaryFile> file);
    // How an attempt ended when the helper closed its end instead of answering.
    enum class Loss { none, beforeRequest, whileDrawing };
    PageDrawing attempt(int index, QSize pixels, const Wait &wait, Loss &loss);
    bool start(const Wait &wait, PageDrawStatus &failure);
    void end();

    QString m_path;
    QString m_identity;
    std::unique_ptr<QTemporaryFile> m_file;
    int m_opened = -1; // a descriptor of the document's file, or -1: the path is opened
    std::mutex m_drawing; // one draw at a time
    mutable std::mutex m_state; // the helper and the cancel of the draw under way
    std::unique_ptr<Helper> m_helper;
    std::shared_ptr<CancelToken> m_current;
};

// Words for people, ready to show, for a page that was not drawn; empty for `drawn`.
QString pageDrawProblem(PageDrawStatus status);

} // namespace qb
