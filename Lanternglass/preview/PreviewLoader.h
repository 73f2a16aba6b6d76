#pragma once

#include "MainThreadInbox.h"
#include "PreviewResult.h"

#include <QObject>
#include <QUrl>
#include <functional>

namespace qb {

// Lists previewed paths off the GUI thread. Each request takes a new token; a listing that
// comes back after a newer request was made is dropped, so the window never shows an older
// path over a newer one.
class PreviewLoader final : public QObject
{
    Q_OBJECT
public:
    using Builder = std::function<PreviewResult(const QUrl &)>;
    explicit PreviewLoader(Builder builder, QObject *parent = nullptr);

    // Starts listing `url`; returns the request's token.
    quint64 prepare(const QUrl &url);
    bool isLoading() const { return m_loading; }
    // A listing that finished: shown only when it answers the latest request.
    void finish(quint64 token, const PreviewResult &result);

signals:
    void resultReady(const qb::PreviewResult &result);

private:
    Builder m_builder;
    quint64 m_token = 0;
    bool m_loading = false;
    MainThreadInbox m_inbox;
};

// The listing of a previewed path: folders with scanFolder, archives by the listing helper
// `helperProgram` within its memory and time limits.
PreviewResult buildPreviewResult(const QUrl &url, const QString &helperProgram);

} // namespace qb
