#include "app/HelpBrowser.h"

#include <QDebug>
#include <QFileInfo>

#include "app/HelpContent.h"
#include "app/RegularFile.h"
#include "app/WindowTexts.h"

HelpBrowser::HelpBrowser(QWidget* parent) : QTextBrowser(parent) {
  setOpenLinks(false);
  setOpenExternalLinks(false);
  connect(this, &QTextBrowser::anchorClicked, this, &HelpBrowser::follow);
}

bool HelpBrowser::allowed(const QUrl& url) const {
  if (root_.isEmpty() || !url.isLocalFile()) return false;
  return PathInsideFolder(url.toLocalFile(), root_);
}

QVariant HelpBrowser::loadResource(int type, const QUrl& name) {
  // Relative names are resolved against the page by QTextBrowser before
  // they get here; what is left must be a file of the help folder.
  QUrl url = name;
  if (url.isRelative() && !source().isEmpty()) url = source().resolved(name);
  if (!allowed(url)) {
    qInfo() << "help browser: refused to load" << url.toString(QUrl::RemoveUserInfo);
    return QVariant();
  }
  // The base class reads whatever the name is: never a FIFO or a device.
  QString error;
  if (CheckRegularFile(url.toLocalFile(), kPickedFileMaxBytes, &error) != FileOpen::Opened) {
    qInfo() << "help browser: not loaded" << url.toString(QUrl::RemoveUserInfo) << error;
    return QVariant();
  }
  return QTextBrowser::loadResource(type, url);
}

void HelpBrowser::loadStartPage() {
  if (startPage_.isEmpty()) return;
  setSource(startPage_);
}

void HelpBrowser::doSetSource(const QUrl& name, QTextDocument::ResourceType type) {
  // Any page set replaces the start page.
  const QUrl url = name;
  startPage_.clear();
  QTextBrowser::doSetSource(url, type);
}

void HelpBrowser::follow(const QUrl& link) {
  const QUrl url = link.isRelative() ? source().resolved(link) : link;
  if (url.scheme() == QLatin1String("http") || url.scheme() == QLatin1String("https")) {
    emit externalLink(url);
    return;
  }
  if (!link.fragment().isEmpty() && link.path().isEmpty()) {
    scrollToAnchor(link.fragment());
    return;
  }
  if (allowed(url)) {
    setSource(url);
    return;
  }
  qInfo() << "help browser: link not followed" << url.toString(QUrl::RemoveUserInfo);
}
