#pragma once

#include "UpdateWindowPresenter.h"

#include <QDialog>
#include <QIcon>
#include <QObject>
#include <QPointer>

namespace qb {

class UpdateChecker;
class UpdateView;

// The update window ("Cập nhật phần mềm"): titled and closable only, sized by its view, built on
// the first presentWindow and released when it closes. A close by the title bar or Escape is
// reported to the checker as windowWillClose; dismissWindow (its own buttons) is not.
class UpdateWindowController final : public QObject, public UpdateWindowPresenter
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UpdateWindowController)
public:
    UpdateWindowController(UpdateChecker &checker, const QIcon &icon, QObject *parent = nullptr);
    ~UpdateWindowController() override;

    bool isWindowOpen() const override { return m_window != nullptr; }
    void presentWindow() override;
    void dismissWindow() override;

    QDialog *window() const { return m_window; }
    UpdateView *view() const;

    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QDialog *makeWindow();
    void release(QDialog *window);

    UpdateChecker &m_checker;
    QIcon m_icon;
    QPointer<QDialog> m_window;
};

// Builds the window for the shared checker and makes it the checker's window.
void installUpdateWindow(const QIcon &icon);

} // namespace qb
