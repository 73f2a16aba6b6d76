#pragma once

#include "MainThreadInbox.h"
#include "PreviewResult.h"

#include <QObject>
#include <QUrl>
#include <functional>
#include <optional>

namespace qb {

// The preview of one entry: a file of a folder is shown from where it lies; an archive entry
// is first extracted off the GUI thread. Each request takes a new token, so an extraction that
// ends after a newer request changes nothing: the preparing state lasts until the latest one
// ends, and the entry shown is always the one asked for last.
class EntryPreviewController final : public QObject
{
    Q_OBJECT
public:
    using Extractor = std::function<std::optional<QUrl>(const QString &entryPath, const QUrl &archive)>;
    // Without an extractor, the archive library's own extraction.
    explicit EntryPreviewController(Extractor extractor = {}, QObject *parent = nullptr);

    std::optional<QUrl> previewURL() const { return m_previewURL; }
    bool isPreparing() const { return m_preparing; }
    std::optional<QString> prepareError() const { return m_prepareError; }

    // Shows `item` of `result` (files only); returns the request's token, 0 when nothing started.
    quint64 startPreview(const PreviewItem &item, const PreviewResult &result);
    void finishPreparation(quint64 token, const std::optional<QUrl> &url);
    void closePreview();

signals:
    void changed();

private:
    Extractor m_extractor;
    std::optional<QUrl> m_previewURL;
    bool m_preparing = false;
    std::optional<QString> m_prepareError;
    quint64 m_token = 0;
    MainThreadInbox m_inbox;
};

} // namespace qb
