#pragma once

#include "WindowInfo.h"

#include <QObject>
#include <QSize>
#include <functional>

namespace qb {

// What the switcher panel's views draw: the session's windows, the selected one and the size of
// a thumbnail. The switcher writes it and installs `onPick`; the views only report through it.
class SwitcherState final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SwitcherState)
public:
    explicit SwitcherState(QObject *parent = nullptr);

    const WindowRecords &windows() const { return m_windows; }
    int selectedIndex() const { return m_selectedIndex; }
    QSize cardSize() const { return m_cardSize; }
    // The selected window, none when the selection lies outside the list.
    std::shared_ptr<WindowInfo> selectedWindow() const;
    // "3/7" for the third of seven windows; empty when nothing is selected.
    QString counterText() const;

    void setWindows(const WindowRecords &windows);
    void setSelectedIndex(int index);
    void setCardSize(QSize size);
    // A card was clicked: hands its position to `onPick`, when one is installed.
    void pick(int index) const;

    std::function<void(int)> onPick;

signals:
    void windowsChanged();
    void selectedIndexChanged();
    void cardSizeChanged();

private:
    WindowRecords m_windows;
    int m_selectedIndex = 0;
    QSize m_cardSize{200, 128};
};

} // namespace qb
