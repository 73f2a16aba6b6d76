#pragma once

#include "PreviewLoader.h"

#include <QWidget>

class QStackedLayout;

namespace qb {

class PreviewView;

// The preview window for one path, 760 × 520: a loading state while the listing runs off the
// GUI thread, then the PreviewView of its result. Asking for another path replaces the view;
// a listing of a path asked for earlier is dropped.
class PreviewWindow final : public QWidget
{
    Q_OBJECT
public:
    static constexpr QSize kSize{760, 520};
    explicit PreviewWindow(PreviewLoader::Builder builder, QWidget *parent = nullptr);

    void preparePreview(const QUrl &url);
    PreviewLoader *loader() const { return m_loader; }
    PreviewView *view() const { return m_view; } // nullptr while loading
    QWidget *loadingView() const { return m_loading; }

signals:
    void previewInstalled();

private:
    void installPreview(const PreviewResult &result);

    PreviewLoader *m_loader;
    QStackedLayout *m_stack;
    QWidget *m_loading;
    PreviewView *m_view = nullptr;
};

} // namespace qb
