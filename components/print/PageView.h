#pragma once

#include "components/print/PageImage.h"

#include <QWidget>
#include <memory>

// Shows one page of a document, drawn from its display list at the widget's own size, so every
// zoom level is rendered sharp.
class PageView : public QWidget {
    Q_OBJECT
public:
    explicit PageView(QWidget *parent = nullptr);

    void setPage(std::shared_ptr<const PageImage> page);
    std::shared_ptr<const PageImage> page() const { return m_page; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    std::shared_ptr<const PageImage> m_page;
};
