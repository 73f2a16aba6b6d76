#pragma once

#include "CompressDialogController.h"

#include <QPointer>
#include <QWidget>

namespace qb {

class CompressDialogView;

// The compression dialog's window: a floating, non-resizable "Tạo file nén" window holding the
// form. Closing it with its close box tells the controller.
class CompressDialogHost final : public QWidget, public CompressDialogWindow
{
    Q_OBJECT
public:
    CompressDialogHost(CompressDialogModel &model, Engines &engines, CompressDialogActions actions);

    CompressDialogView *view() const { return m_view; }
    void present() override;
    void close() override;

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void makeView();

    CompressDialogModel &m_model;
    Engines &m_engines;
    CompressDialogActions m_actions;
    CompressDialogView *m_view = nullptr;
    std::function<void()> m_closed;
    bool m_closing = false;
};

// Makes the compression dialog controller show this window.
void installCompressDialogWindow();

} // namespace qb
