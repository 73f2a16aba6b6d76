#pragma once

#include "CancelToken.h"
#include "MainThreadInbox.h"
#include "PreviewKinds.h"

#include <QImage>
#include <QList>
#include <QPointer>
#include <QUrl>
#include <QWidget>
#include <memory>

class QLabel;
class QPushButton;

namespace qb {

// The panel over the list that shows one file: a title bar with its name and "Đóng" (also
// Escape), and the file drawn as an image, read as text, its PDF pages drawn, or, for any
// other kind or a file that cannot be drawn, its name and size with a button that opens it
// with the default program. PDF pages are drawn in the background by a page helper, each within
// its time limit; showing another file or closing the panel ends that drawing at once.
class EntryPreviewPanel final : public QWidget
{
    Q_OBJECT
public:
    // At most this much of a text file is shown.
    static constexpr qint64 kTextBytes = 512 * 1024;
    // At most this many PDF pages are drawn.
    static constexpr int kPdfPages = 20;

    explicit EntryPreviewPanel(QWidget *parent = nullptr);
    ~EntryPreviewPanel() override;

    // Shows `url` (a new content each time, also for the same file).
    void showFile(const QUrl &url);
    QUrl url() const { return m_url; }
    EntryPreviewKind shownKind() const { return m_kind; }
    QWidget *content() const { return m_content; }
    QPushButton *closeButton() const { return m_close; }

signals:
    void closeRequested();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *makeImage(const QString &path);
    QWidget *makeText(const QString &path);
    QWidget *makePdf(const QString &path);
    QWidget *makeDescription(const QString &path);
    void drawPdfPages(const QString &path, const QList<std::pair<int, QSize>> &pages);
    void pdfPageDrawn(int shown, int n, const QImage &image, const QString &problem);

    QUrl m_url;
    EntryPreviewKind m_kind = EntryPreviewKind::other;
    QLabel *m_title;
    QPushButton *m_close;
    QWidget *m_content = nullptr;
    QList<QPointer<QLabel>> m_pdfPages; // the PDF pages shown, in order, drawn or waiting
    std::shared_ptr<CancelToken> m_drawing = std::make_shared<CancelToken>(); // the pages being drawn
    int m_shown = 0; // counts the files shown, so drawings of an earlier one are dropped
    MainThreadInbox m_inbox;
};

} // namespace qb
