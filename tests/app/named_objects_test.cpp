// The language pass finds its controls in one walk; it must find the same
// object findChild would, also where a name is used twice.
#include <gtest/gtest.h>

#include <QObject>
#include <memory>

#include "app/NamedObjects.h"

namespace {

QObject* Named(const char* name, QObject* parent) {
  auto* o = new QObject(parent);
  o->setObjectName(QLatin1String(name));
  return o;
}

}  // namespace

TEST(NamedObjects, FindsWhatFindChildFinds) {
  // root
  //   a            "deep" below a's first child comes before the
  //     a1           second "deep", which is a's direct child's child:
  //       deep       findChild checks all direct children before
  //     shallow      descending, one level at a time per subtree.
  //   b
  //     deep
  //     shallow
  //   twin, twin    two direct children of one name: the first counts
  //   (unnamed)
  //     hidden
  auto root = std::make_unique<QObject>();
  QObject* a = Named("a", root.get());
  QObject* a1 = Named("a1", a);
  Named("deep", a1);
  Named("shallow", a);
  QObject* b = Named("b", root.get());
  Named("deep", b);
  Named("shallow", b);
  Named("twin", root.get());
  Named("twin", root.get());
  Named("hidden", new QObject(root.get()));

  const NamedObjects all(root.get());
  for (const char* name : {"a", "a1", "b", "deep", "shallow", "twin", "hidden", "absent"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(all.find(QLatin1String(name)), root->findChild<QObject*>(QLatin1String(name)));
  }
  EXPECT_EQ(all.find(QStringLiteral("absent")), nullptr);
  // The root itself is not its own child.
  root->setObjectName(QStringLiteral("root"));
  EXPECT_EQ(NamedObjects(root.get()).find(QStringLiteral("root")), nullptr);
}
