#ifndef ACCESSIBLE_BUTTON_H
#define ACCESSIBLE_BUTTON_H

#include <QAccessibleWidget>

#include <functional>

// A widget as screen readers take a push button: one control, without parts of their own, that
// their Press action presses. It is named by name, where given, else by the widget's accessible
// name.
class AccessibleButton : public QAccessibleWidget
{
public:
    AccessibleButton(QWidget *widget, std::function<void()> press,
                     std::function<QString()> name = {});

    QString text(QAccessible::Text text) const override;
    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QStringList actionNames() const override;
    void doAction(const QString &action) override;

private:
    const std::function<void()> press;
    const std::function<QString()> name;
};

#endif // ACCESSIBLE_BUTTON_H
