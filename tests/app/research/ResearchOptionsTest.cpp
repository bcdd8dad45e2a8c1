#include "app/research/ResearchOptions.h"
#include "app/research/ResearchOptionsWidget.h"
#include "tests/app/research/ResearchFixture.h"

#include <QLineEdit>
#include <QVBoxLayout>

namespace ResearchOptionsTestLocal {

QJsonObject model(const QString& id, const QJsonObject& flags = {})
{
    return withFields(QJsonObject{{u"id"_s, id}, {u"label"_s, id.toUpper()}}, flags);
}

class ResearchOptionsTest : public ResearchFixture
{
protected:
    ResearchOptionsTest()
    {
        PartWrites::setModels(
            *workspace,
            {Record(model(u"open"_s)), Record(model(u"pi-only"_s, {{u"piOnly"_s, true}})),
             Record(model(u"premium"_s, {{u"premium"_s, true}})),
             Record(model(u"verified"_s, {{u"premium"_s, true}, {u"verified"_s, true}})),
             Record(QJsonObject{{u"id"_s, u"unlabelled"_s}, {u"label"_s, u""_s}})});
    }

    std::unique_ptr<ResearchOptions> form()
    {
        return std::make_unique<ResearchOptions>(
            workspace->chatList(), [] { return u"Asia/Tokyo"_s; },
            [this](const QJsonObject& options) { saved.append(options); });
    }

    static QStringList values(const QList<ResearchOptions::Choice>& choices)
    {
        QStringList all;
        for (const ResearchOptions::Choice& choice : choices)
            all.append(choice.label + u'=' + choice.value);
        return all;
    }

    QList<QJsonObject> saved;
};

TEST_F(ResearchOptionsTest, AConnectionWithoutOptionsShowsTheDefaultsAndSavesSixKeys)
{
    const auto shown = form();
    shown->fill(Record(QJsonObject{{u"url"_s, u"https://vantry.example.com"_s}}));
    EXPECT_EQ(shown->harness(), u"pi"_s);
    EXPECT_EQ(shown->modelChoices().value(0), (ResearchOptions::Choice{u"Choose"_s, QString()}));
    EXPECT_EQ(shown->concurrencyLabel(), u"Runs at once \u00b7 1"_s);
    EXPECT_EQ(shown->zone(), u"Asia/Tokyo"_s);
    shown->setStart(u" 09:00"_s);
    shown->saveOptions();
    ASSERT_EQ(saved.size(), 1);
    EXPECT_EQ(saved.first(), (QJsonObject{{u"harness"_s, u"pi"_s},
                                          {u"model"_s, u""_s},
                                          {u"concurrency"_s, 1},
                                          {u"windowStart"_s, u" 09:00"_s},
                                          {u"windowEnd"_s, u""_s},
                                          {u"timeZone"_s, u"Asia/Tokyo"_s}}));
}

TEST_F(ResearchOptionsTest, TheModelsFollowTheHarnessAndAStoredModelNotOfferedStaysChosen)
{
    const auto shown = form();
    shown->fill(Record(QJsonObject{{u"model"_s, u"pi-only"_s}}));
    EXPECT_EQ(values(shown->modelChoices()),
              (QStringList{u"OPEN=open"_s, u"PI-ONLY=pi-only"_s, u"VERIFIED=verified"_s,
                           u"unlabelled=unlabelled"_s}));
    shown->setHarness(u"dsh"_s);
    EXPECT_EQ(values(shown->modelChoices()),
              (QStringList{u"pi-only=pi-only"_s, u"OPEN=open"_s, u"VERIFIED=verified"_s,
                           u"unlabelled=unlabelled"_s}));
    shown->saveOptions();
    EXPECT_EQ(saved.value(0).value(u"model"_s), u"pi-only"_s);
}

TEST_F(ResearchOptionsTest, AStoredCountOutsideTheStepperIsShownUntilTheStepperIsUsed)
{
    const auto shown = form();
    shown->fill(Record(QJsonObject{{u"concurrency"_s, 8}, {u"harness"_s, u""_s}}));
    EXPECT_EQ(shown->harness(), u"pi"_s);
    EXPECT_EQ(shown->concurrencyLabel(), u"Runs at once \u00b7 8"_s);
    EXPECT_FALSE(shown->canStep(1));
    shown->saveOptions();
    EXPECT_EQ(saved.value(0).value(u"concurrency"_s), 8)
        << "sent as stored, for the host to refuse";
    shown->step(-1);
    EXPECT_EQ(shown->concurrency(), 6);
    shown->fill(Record(QJsonObject{{u"concurrency"_s, 2.5}}));
    EXPECT_EQ(shown->concurrency(), 1);
}

TEST_F(ResearchOptionsTest, RestoringTheWindowKeepsTypedHoursAndShowingThePageAgainRefills)
{
    const Record connection(QJsonObject{{u"timeZone"_s, u"Europe/Oslo"_s}});
    QWidget window;
    auto* page = new QWidget(&window);
    auto* layout = new QVBoxLayout(page);
    auto* options = new ResearchOptionsWidget(
        workspace->chatList(), [] { return u"Asia/Tokyo"_s; }, [](const QJsonObject&) {},
        [connection] { return connection; });
    layout->addWidget(options);
    window.show();
    auto* zone = options->findChild<QLineEdit*>(u"research-zone"_s);
    ASSERT_EQ(zone->text(), u"Europe/Oslo"_s);
    zone->selectAll();
    zone->insert(u"Europe/Paris"_s);

    window.showMinimized();
    window.showNormal();
    QCoreApplication::processEvents();
    EXPECT_EQ(zone->text(), u"Europe/Paris"_s);

    // The page shown again by the application (its tab, its stack) takes the stored values.
    page->hide();
    page->show();
    EXPECT_EQ(zone->text(), u"Europe/Oslo"_s);
}

} // namespace ResearchOptionsTestLocal
