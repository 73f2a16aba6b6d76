/*
 * Turns a chosen entry into a URL the view can show: at once for a file on disk, or after an
 * extraction on a worker thread. startPreview numbers the request, the worker posts its outcome
 * through the inbox, and finishPreparation uses it only while that number is still the newest.
 * While an extraction runs, the previous URL stays in place.
 */
#include "EntryPreviewController.h"

#include "FolderScanner.h"
#include "Loc.h"
#include "WorkerPool.h"

namespace qb {

EntryPreviewController::EntryPreviewController(Extractor extractor, QObject *parent)
    : QObject(parent)
    , m_extractor(std::move(extractor))
{
    if (!m_extractor) {
        m_extractor = [](const QString &entryPath, const QUrl &archive) {
            return FolderScanner::extractEntry(entryPath, archive);
        };
    }
}

quint64 EntryPreviewController::startPreview(const PreviewItem &item, const PreviewResult &result)
{
    const quint64 token = ++m_token;
    m_prepareError.reset();
    if (item.realURL) {
        m_preparing = false;
        m_previewURL = item.realURL;
        emit changed();
        return token;
    }
    if (!result.sourceURL || item.isDirectory) {
        // The token has already moved on, so an extraction still running will be ignored; the
        // preparing flag has to be cleared here.
        m_preparing = false;
        emit changed();
        return 0;
    }
    m_preparing = true;
    emit changed();
    runInBackground([extractor = m_extractor, path = item.relativePath, archive = *result.sourceURL, token,
                     sender = m_inbox.sender(), this] {
        const std::optional<QUrl> url = extractor(path, archive);
        sender.post([this, token, url] { finishPreparation(token, url); });
    });
    return token;
}

void EntryPreviewController::finishPreparation(quint64 token, const std::optional<QUrl> &url)
{
    if (token != m_token)
        return;
    m_preparing = false;
    if (url)
        m_previewURL = url;
    else
        m_prepareError = localized(QStringLiteral("Không giải nén được tệp để xem trước."));
    emit changed();
}

void EntryPreviewController::closePreview()
{
    if (!m_previewURL)
        return;
    m_previewURL.reset();
    emit changed();
}

} // namespace qb

#include "moc_EntryPreviewController.cpp"
