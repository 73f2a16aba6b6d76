/*
 * Turns a URI list into local file URLs, keeping order and duplicates and skipping unusable lines.
 */
#include "DragProbe.h"

namespace qb {

QList<QUrl> fileUrlsFromUriList(const QByteArray &body)
{
    QList<QUrl> urls;
    for (QByteArray line : body.split('\n')) {
        // Splitting at LF leaves the CR of a CRLF ending, removed here.
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        const QUrl url = QUrl::fromEncoded(line, QUrl::StrictMode);
        if (url.isValid() && url.isLocalFile() && !url.toLocalFile().isEmpty())
            urls.append(url);
    }
    return urls;
}

} // namespace qb
