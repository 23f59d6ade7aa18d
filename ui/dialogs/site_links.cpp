#include "site_links.h"

#include "core/endpoints.h"

namespace brenvo::ui {

QString SiteLinksGlobal::site_root() const {
    return QString::fromStdString(endpoints::site_root());
}

QString SiteLinksGlobal::help_documents() const {
    return QString::fromStdString(endpoints::help_documents());
}

QString SiteLinksGlobal::download_page() const {
    return QString::fromStdString(endpoints::download_page());
}

}  // namespace brenvo::ui
