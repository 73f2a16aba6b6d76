#pragma once

#include "HUDPanel.h"

#include <QPointer>

class QWidget;

namespace qb {

class ConvertHUDView;

// The result panel's window: frameless, translucent, above other windows, never taking the
// keyboard, not shown in task lists.
class ConvertHUDPanel final : public HUDPanel
{
public:
    ConvertHUDPanel(HUDModel &model, std::function<void()> onReveal, std::function<void()> onClose);
    ~ConvertHUDPanel() override;

    QSize fittingSize() override;
    void showAt(const QRect &frame) override;
    void orderOut() override;
    bool isShown() const override;
    QRect frame() const override;

    QWidget *window() const { return m_window; }
    ConvertHUDView *view() const { return m_view; }

    // Installs this panel as the one ConvertHUD shows.
    static void install();

private:
    QPointer<QWidget> m_window;
    ConvertHUDView *m_view;
};

} // namespace qb
