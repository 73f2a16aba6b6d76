#pragma once

#include "SearchViewTexts.h"

#include <QWidget>

class QLabel;

namespace qb {

class ElidedLabel;
class SearchController;

// The key hints of the footer: the full set with the version when it fits, else the short set.
class KeyHintStrip final : public QWidget
{
    Q_OBJECT
public:
    explicit KeyHintStrip(QWidget *parent = nullptr);
    bool showsFull() const;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange();

    QWidget *m_full;
    QWidget *m_short;
};

// The bottom row of the panel: the result count (or the controller's notice, in green), the key
// hints, and the corner that resizes the panel.
class SearchFooter final : public QWidget
{
    Q_OBJECT
public:
    explicit SearchFooter(SearchController &controller, QWidget *parent = nullptr);
    QString statusText() const;
    bool showsNotice() const;
    KeyHintStrip *keyHints() const { return m_hints; }
    QWidget *resizeCorner() const { return m_corner; }

private:
    void refresh();

    SearchController &m_controller;
    QLabel *m_noticeSymbol;
    ElidedLabel *m_status;
    KeyHintStrip *m_hints;
    QWidget *m_corner;
};

} // namespace qb
