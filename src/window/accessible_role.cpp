#include "window/accessible_role.h"

#include <QAccessibleWidget>
#include <QVariant>
#include <QWidget>

namespace {

constexpr const char* kRoleProperty = "tessly_accessible_role";
constexpr const char* kUnnamedProperty = "tessly_accessible_unnamed";

// Named only by an accessible name given to it, never after its group.
class UnnamedWidget : public QAccessibleWidget {
public:
    using QAccessibleWidget::QAccessibleWidget;
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Name) return widget()->accessibleName();
        return QAccessibleWidget::text(t);
    }
};

QAccessibleInterface* role_factory(const QString& class_name, QObject* object) {
    if (!object || !object->isWidgetType()) return nullptr;
    const QVariant role = object->property(kRoleProperty);
    if (!role.isValid()) return nullptr;
    // Qt asks once for each class of the object's ancestry, the object's own
    // class first: answer that first question.
    if (class_name != QLatin1String(object->metaObject()->className())) return nullptr;
    auto* widget = static_cast<QWidget*>(object);
    const auto r = static_cast<QAccessible::Role>(role.toInt());
    if (object->property(kUnnamedProperty).toBool()) return new UnnamedWidget(widget, r);
    return new QAccessibleWidget(widget, r);
}

}  // namespace

void set_accessible_role(QWidget* widget, QAccessible::Role role) {
    static const bool installed = [] {
        QAccessible::installFactory(role_factory);
        return true;
    }();
    (void)installed;
    widget->setProperty(kRoleProperty, static_cast<int>(role));
}

void set_accessible_unnamed(QWidget* widget, QAccessible::Role role) {
    widget->setProperty(kUnnamedProperty, true);
    set_accessible_role(widget, role);
}
