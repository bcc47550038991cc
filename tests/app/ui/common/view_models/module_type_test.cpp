/*
 * Checks that a ModuleType declared in QML loads the type it names on the first request and hands
 * back the same component afterwards. A type that exists must give a component that can create
 * items, and one that does not must give a component in error plus one log entry. Both cases run
 * through the same steps, each on a fresh engine, and part only at the end.
 */
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

#include <memory>
#include <string>
#include <vector>

#include "app/main.h"
#include "app/ui/common/view_models/module_type.h"
#include "app/utils/logging.h"
#include "tests/support/fake_crash_reporter.h"
#include "tests/support/log_capture.h"

using namespace vorlane;

namespace {

struct ModuleTypeCase {
  const char* type;
  bool exists;
};

// A ModuleType made by the engine, as a view declares one.
std::unique_ptr<QObject> moduleType(QQmlEngine& engine, const ModuleTypeCase& c) {
  QQmlComponent declared(&engine);
  declared.setData(QStringLiteral("import Vorlane.Common\nModuleType { module: \"Vorlane.Common\"; type: \"%1\" }\n")
                       .arg(QString::fromLatin1(c.type))
                       .toUtf8(),
                   QUrl());
  std::unique_ptr<QObject> object(declared.create());
  EXPECT_TRUE(object) << declared.errorString().toStdString();
  return object;
}

// Calls the method by name through the meta-object, so the test needs no C++ type for the object.
// The result stays null if the call fails.
QQmlComponent* componentOf(QObject* type) {
  QQmlComponent* component = nullptr;
  QMetaObject::invokeMethod(type, "component", Q_RETURN_ARG(QQmlComponent*, component));
  return component;
}

TEST(ModuleType, LoadsItsTypeWhenFirstAskedAndKeepsTheOneComponent) {
  // One capture spans both cases, so their order matters: the type that loads comes first and must
  // leave the log empty, and the single entry counted later belongs to the missing type.
  const test::LogCapture severe(
      {.logger = "module_type", .form = test::LogCapture::Form::message, .from = LogLevel::Severe});
  for (const ModuleTypeCase& c : {ModuleTypeCase{"PlainText", true}, ModuleTypeCase{"NoSuchType", false}}) {
    SCOPED_TRACE(c.type);
    QQmlEngine engine;
    prepareEngine(engine);
    const std::unique_ptr<QObject> type = moduleType(engine, c);
    ASSERT_TRUE(type);
    // A loaded component would be found among the object's children.
    EXPECT_FALSE(type->findChild<QQmlComponent*>()) << "nothing loads before it is asked for";

    QQmlComponent* component = componentOf(type.get());
    ASSERT_TRUE(component);
    // Asked right after the first call with no events processed in between, so loading must have
    // finished within that call.
    EXPECT_FALSE(component->isLoading());
    EXPECT_EQ(componentOf(type.get()), component) << "loaded once";

    if (c.exists) {
      ASSERT_TRUE(component->isReady()) << component->errorString().toStdString();
      EXPECT_TRUE(severe.empty());
      const std::unique_ptr<QObject> made(component->create());
      ASSERT_TRUE(qobject_cast<QQuickItem*>(made.get()));
      // Qt adds a suffix of its own to the class names of QML types, so only the start is
      // compared.
      EXPECT_TRUE(QString::fromLatin1(made->metaObject()->className()).startsWith("PlainText"));
    } else {
      EXPECT_TRUE(component->isError());
      // The component was asked for twice by now, so one entry also shows that the second request
      // does not log the failure again.
      ASSERT_EQ(severe.size(), 1u) << "the failure is logged";
      EXPECT_TRUE(severe[0].starts_with("Vorlane.Common NoSuchType failed to load: ")) << severe[0];
    }
  }
}

}  // namespace
