#pragma once
// The error mark beside an editor's value: empty when all is well; with a
// text it shows the red mark, and pointing at it shows the text at once and
// keeps it up for half a minute, long enough to read a device's complaint.

#include <QString>
#include <QWidget>

class ErrorProvider : public QWidget {
    Q_OBJECT
public:
    static constexpr int TOOL_TIP_MS = 32320;

    explicit ErrorProvider(QWidget* parent = nullptr);

    void SetError(const QString& text);
    const QString& GetError() const { return m_sText; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    bool event(QEvent* event) override;

private:
    void ShowTip(const QPoint& globalPos);
    QString m_sText;
};
