/*
 * A widget that fills itself white and, on each paint, replays its page's display list scaled to
 * the whole widget.
 */
#include "components/print/PageView.h"

#include <QPainter>

PageView::PageView(QWidget *parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PageView::setPage(std::shared_ptr<const PageImage> page)
{
    m_page = std::move(page);
    update();
}

void PageView::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_page)
        m_page->play(&painter, QRectF(rect()));
}
