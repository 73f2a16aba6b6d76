#pragma once

#include <QObject>
#include <QPointer>

class QWidget;

namespace qb {

class OverlayModel;

// The hover overlay's floating window: laid over the file manager's window, above the others,
// never taking the focus or a click (the click goes through to the window below, where the click
// monitor sees it). Built on the first show and kept; follows its model.
class OverlayWindow final : public QObject
{
    Q_OBJECT
public:
    explicit OverlayWindow(OverlayModel &model, QObject *parent = nullptr);
    ~OverlayWindow() override;

    QWidget *window() const { return m_window; }

private:
    void follow();

    OverlayModel &m_model;
    QPointer<QWidget> m_window;
};

} // namespace qb
