#pragma once

#include <QLabel>
#include <QStringList>

namespace qb {

// A word-wrapping plain-text label that shows at most `maximumLines` lines, from the top; when
// the text needs more, the last line shown ends in "…". text() stays the whole text.
class LineLimitedLabel final : public QLabel
{
public:
    LineLimitedLabel(int maximumLines, const QFont &font, const QColor &color, QWidget *parent = nullptr);

    // The lines as drawn at the label's present width.
    QStringList shownLines() const;
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QStringList linesFor(int width) const;

    int m_maximumLines;
};

} // namespace qb
