#pragma once

#include <QObject>
#include <QPointer>

class QPropertyAnimation;
class QWidget;

namespace qb {

class BrisknavState;
class CoverModel;

// The floating window of the navigation cover: laid over the dialog being moved, never taking
// the focus or the mouse, built on the first show and kept. Follows its model: shown, fading
// (the window's opacity goes to 0 over the model's fade; hidden at once where no compositing
// manager shows opacity), hidden.
class NavigationCoverPanel final : public QObject
{
    Q_OBJECT
public:
    explicit NavigationCoverPanel(CoverModel &model, QObject *parent = nullptr);
    ~NavigationCoverPanel() override;

    QWidget *window() const { return m_window; }

private:
    void follow();

    CoverModel &m_model;
    QPointer<QWidget> m_window;
    QPointer<QPropertyAnimation> m_fade;
};

// Puts dialog navigation's windows in place: the navigation cover, the hover overlay, and this
// program's own file dialogs as dialogs the controller can track. GUI thread, once.
void installDialogNavigationViews(BrisknavState &state);

} // namespace qb
