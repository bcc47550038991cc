/*
 * Checks the credit bundle offers and the checkout bodies that go with them. An offer nests a type
 * chosen by offer_type_key, and unknown kinds are accepted with only that key kept, while a known
 * kind must have its own fields. Free-form extra info is carried through as JSON and compared by
 * content. The checkout source, in contrast, has no unknown fallback when read, so an unhandled
 * one fails.
 */
#include <gtest/gtest.h>

#include "app/data_models/credits/credits_bundle_offer.h"
#include "app/data_models/credits/stripe_checkout.h"
#include "tests/app/data_models/record_checks.h"

using namespace vorlane;
using testing_records::expectRoundTrip;
using testing_records::readFailure;
using testing_records::rewrite;

namespace {

// A valid offer, built anew on each call for tests to alter. Three details matter below: message
// is missing, unit_amount is written as 999.0, and additional_info lists b before a.
Json stripeOffer() {
  return Json::parse(R"({"uid":"o1","created_at":"2024-04-01T10:00:00.250Z","updated_at":"2024-04-02T10:00:00Z",
    "offer_type":{"lookup_key":"credits_100","product_id":"prod_1","price_id":"price_1",
                  "saturated_params":{"product_name":"100 credits","product_description":"A bundle",
                                      "formatted_price":"$9.99","unit_amount":999.0,"currency":"usd"},
                  "offer_type_key":"StripeCreditsBundleOfferType"},
    "inclusions":{"render_tokens":100},"info":{"additional_info":{"b":1,"a":[true]}},
    "active":true,"order_index":2})");
}

}  // namespace

TEST(CreditsBundleOffer, StripeOfferReadsAndWritesBack) {
  const CreditsBundleOffer o = CreditsBundleOffer::fromJson(stripeOffer());
  // as gives a pointer that is null when the offer holds another variant, so the fatal check after
  // it has to precede the dereferences.
  const auto* stripe = o.offerType.as<CreditsBundleOfferTypeStripe>();
  ASSERT_TRUE(stripe);
  EXPECT_EQ(stripe->saturatedParams->unitAmount, 999);
  EXPECT_FALSE(stripe->message);
  expectRoundTrip(o);
  const Json written = o.toJson();
  // The missing message appears as null between price_id and saturated_params, 999.0 is written as
  // the integer 999, and the discriminator goes last.
  EXPECT_EQ(written["offer_type"].dump(),
            R"({"lookup_key":"credits_100","product_id":"prod_1","price_id":"price_1","message":null,)"
            R"("saturated_params":{"product_name":"100 credits","product_description":"A bundle",)"
            R"("formatted_price":"$9.99","unit_amount":999,"currency":"usd"},)"
            R"("offer_type_key":"StripeCreditsBundleOfferType"})");
  // The extra info keeps its own key order, b before a, because it is not mapped to fields.
  EXPECT_EQ(written["info"]["additional_info"].dump(), R"({"b":1,"a":[true]})");
  EXPECT_EQ(o.offerType.toString().rfind("CreditsBundleOfferType.stripe(lookupKey: credits_100, ", 0), 0u);

  // The kept extra info compares as JSON: key order and 1 against 1.0 do not count.
  Json reordered = stripeOffer();
  reordered["info"]["additional_info"] = Json::parse(R"({"a":[true],"b":1.0})");
  const CreditsBundleOffer same = CreditsBundleOffer::fromJson(reordered);
  EXPECT_EQ(same, o);
  // The hash has to ignore key order and the difference between 1 and 1.0 just as equality does.
  // Hashing the dumped text would break this, since the two dumps differ.
  EXPECT_EQ(same.hash(), o.hash());

  Json noParams = stripeOffer();
  noParams["offer_type"].erase("saturated_params");
  EXPECT_TRUE(CreditsBundleOffer::fromJson(noParams).toJson()["offer_type"]["saturated_params"].is_null());
}

TEST(CreditsBundleOfferType, UnknownKindsKeepOnlyTheirKey) {
  struct Case {
    const char* json;
    const char* written;
  };
  // An unknown kind drops lookup_key and the like, and their absence is no error. With the known
  // discriminator, a missing product_id fails, whereas message and saturated_params are optional
  // and become null. Without a discriminator the kind is unknown even if the other fields look
  // complete.
  const Case cases[] = {
      {R"({"offer_type_key":"AppleCreditsBundleOfferType","lookup_key":"x"})",
       R"({"offer_type_key":"AppleCreditsBundleOfferType"})"},
      {R"({"lookup_key":"x","product_id":"p","price_id":"q"})", R"({"offer_type_key":"unknown"})"},
      {R"({"offer_type_key":"stripeCreditsBundleOfferType"})", R"({"offer_type_key":"stripeCreditsBundleOfferType"})"},
      {R"({"offer_type_key":"StripeCreditsBundleOfferType","lookup_key":"k","product_id":"p","price_id":"q"})",
       R"({"lookup_key":"k","product_id":"p","price_id":"q","message":null,"saturated_params":null,"offer_type_key":"StripeCreditsBundleOfferType"})"},
      {R"({"offer_type_key":"StripeCreditsBundleOfferType","lookup_key":"k","price_id":"q"})",
       "error product_id: missing required value"},
      {R"({"offer_type_key":true})", "error offer_type_key: expected string, got boolean"},
  };
  for (const auto& c : cases) EXPECT_EQ(rewrite<CreditsBundleOfferType>(c.json), c.written) << c.json;
  const auto a = CreditsBundleOfferType::fromJson(Json::parse(R"({"offer_type_key":"A"})"));
  const auto b = CreditsBundleOfferType::fromJson(Json::parse(R"({"offer_type_key":"B"})"));
  // Both kinds are unknown, so they are equal and share a hash although text() still returns A for
  // one and B for the other.
  EXPECT_EQ(a, b);
  EXPECT_EQ(a.hash(), b.hash());
  EXPECT_EQ(a.toString(), "CreditsBundleOfferType.unknown()");
  EXPECT_EQ(a.text(), "A");
  EXPECT_EQ(CreditsBundleOfferType::unknown().text(), "unknown");
  // An unknown offer still parses as an offer.
  Json offer = stripeOffer();
  offer["offer_type"] = Json::parse(R"({"offer_type_key":"AppleCreditsBundleOfferType"})");
  expectRoundTrip(CreditsBundleOffer::fromJson(offer));
}

// Each row replaces one top-level value of a valid offer. The number 1 is not accepted as a
// boolean, and a well-formed date with month 13 is rejected.
TEST(CreditsBundleOffer, RequiredFieldsFailTheOffer) {
  struct Case {
    const char* key;
    Json value;
    const char* failure;
  };
  const Case cases[] = {
      {"offer_type", nullptr, "CreditsBundleOffer offer_type: required value is null"},
      {"inclusions", Json::object(), "CreditsBundleOffer inclusions.render_tokens: missing required value"},
      {"info", "none", "CreditsBundleOffer info: expected object, got string"},
      {"active", 1, "CreditsBundleOffer active: expected boolean, got integer"},
      {"updated_at", "2024-13-01T00:00:00Z", "CreditsBundleOffer updated_at: Invalid date format 2024-13-01T00:00:00Z"},
  };
  for (const auto& c : cases) {
    Json j = stripeOffer();
    j[c.key] = c.value;
    EXPECT_EQ(readFailure<CreditsBundleOffer>(j), c.failure) << c.key;
  }
  // Set apart from the table, because the loop above replaces only top-level keys. The free-form
  // value must still be an object.
  Json badInfo = stripeOffer();
  badInfo["info"]["additional_info"] = Json::array();
  EXPECT_EQ(readFailure<CreditsBundleOffer>(badInfo),
            "CreditsBundleOffer info.additional_info: expected object, got array");
}

TEST(StripeCheckout, BodiesAndReply) {
  // The fields left out show their defaults in the output: no email, has_apple_pay false and
  // livemode false.
  const StripeCheckoutIn in{.offerUid = "o1", .source = CheckoutSource::hubMacOS(), .quantity = 3};
  EXPECT_EQ(in.toJson().dump(),
            R"({"new_email":null,"offer_uid":"o1","source":"CheckoutSourceHubMacOS","has_apple_pay":false,)"
            R"("quantity":3,"livemode":false})");
  EXPECT_EQ(in.toString(),
            "StripeCheckoutIn(newEmail: null, offerUid: o1, source: CheckoutSource.hubMacOS(), "
            "hasApplePay: false, quantity: 3, livemode: false)");
  expectRoundTrip(in);
  StripeCheckoutIn withEmail = in;
  withEmail.newEmail = "a@b.c";
  expectRoundTrip(withEmail);
  // new_email is left out as well, yet the source is what fails, so an absent email is accepted.
  EXPECT_EQ(rewrite<StripeCheckoutIn>(R"({"offer_uid":"o1","source":"CheckoutSourceWeb","has_apple_pay":false,
    "quantity":1,"livemode":true})"),
            "error source: unhandled CheckoutSourceWeb");

  // country_code is written as US when the caller does not set it.
  EXPECT_EQ(StripeSaturationParams{.livemode = true}.toJson().dump(), R"({"livemode":true,"country_code":"US"})");
  expectRoundTrip(StripeSaturationParams{});

  // The reply carries an extra id, which must neither fail the read nor show up in the text form.
  const auto reply =
      StripeCheckoutResponse::fromJson(Json::parse(R"({"checkout_url":"https://pay.example/c/1","id":"x"})"));
  EXPECT_EQ(reply.checkoutUrl, "https://pay.example/c/1");
  EXPECT_EQ(reply.toString(), "StripeCheckoutResponse(checkoutUrl: https://pay.example/c/1)");
  EXPECT_EQ(readFailure<StripeCheckoutResponse>(Json::object()),
            "StripeCheckoutResponse checkout_url: missing required value");
}
