/*
 * Overrides the name, children and actions that QAccessibleWidget reports, and falls back on it
 * for every other text or action.
 */
#include "accessible_button.h"

#include <QWidget>

#include <utility>

AccessibleButton::AccessibleButton(QWidget *widget, std::function<void()> press,
                                   std::function<QString()> name)
    : QAccessibleWidget(widget, QAccessible::Button), press(std::move(press)), name(std::move(name))
{
}

QString AccessibleButton::text(QAccessible::Text text) const
{
    // An empty std::function throws when called, so name is tested first.
    if (text == QAccessible::Name && name)
        return name();
    return QAccessibleWidget::text(text);
}

// What the widget holds, labels and the like, is its picture, not controls of their own.
int AccessibleButton::childCount() const
{
    return 0;
}

QAccessibleInterface *AccessibleButton::child(int) const
{
    return nullptr;
}

int AccessibleButton::indexOfChild(const QAccessibleInterface *) const
{
    // -1 means "not a child", in keeping with the count of 0.
    return -1;
}

QStringList AccessibleButton::actionNames() const
{
    if (!widget()->isEnabled())
        return QAccessibleWidget::actionNames();
    return QStringList{ pressAction() } + QAccessibleWidget::actionNames();
}

void AccessibleButton::doAction(const QString &action)
{
    // Checked again here, as the widget may have been disabled since actionNames listed the press.
    if (action == pressAction() && widget()->isEnabled())
        press();
    else
        QAccessibleWidget::doAction(action);
}
