#pragma once
// The help browser: local HTML pages of the help folder and nothing else.
// Pages, pictures and style sheets load only from inside the folder; a link
// to a web address is handed to the desktop's browser (http and https
// only); the browser itself never fetches anything from the network.
#include <QTextBrowser>
#include <QUrl>

class HelpBrowser : public QTextBrowser {
  Q_OBJECT

 public:
  explicit HelpBrowser(QWidget* parent = nullptr);
  // The folder pages and their resources must lie in.
  void setRoot(const QString& folder) { root_ = folder; }
  const QString& root() const { return root_; }
  // True when url names a local file inside the root folder.
  bool allowed(const QUrl& url) const;

  QVariant loadResource(int type, const QUrl& name) override;
  // The page shown when the browser comes into view before any other page
  // was set. It is read and laid out only then: the browser starts out of
  // view, and the start of the program need not wait for it.
  void setStartPage(const QUrl& url) { startPage_ = url; }
  void loadStartPage();

 protected:
  void doSetSource(const QUrl& name, QTextDocument::ResourceType type) override;

 signals:
  // A web link the user clicked: the window hands it to the desktop.
  void externalLink(const QUrl& url);

 private:
  void follow(const QUrl& url);
  QString root_;
  QUrl startPage_;
};
