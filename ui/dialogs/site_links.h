#pragma once
// `SiteLinks` in QML: the fixed addresses of the maker's site that the
// about dialog's link buttons hand to the window's `open_link`. They are the
// very strings the backend names its links by, so each opens under its label.
#include <QtQml/qqmlregistration.h>

#include <QObject>
#include <QString>

namespace brenvo::ui {

class SiteLinksGlobal : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(SiteLinks)
    QML_SINGLETON
    Q_PROPERTY(QString site_root READ site_root CONSTANT)
    Q_PROPERTY(QString help_documents READ help_documents CONSTANT)
    Q_PROPERTY(QString download_page READ download_page CONSTANT)

public:
    using QObject::QObject;

    QString site_root() const;
    QString help_documents() const;
    QString download_page() const;
};

}  // namespace brenvo::ui
