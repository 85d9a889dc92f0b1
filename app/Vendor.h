#pragma once
// The vendor's addresses and contact texts, in one place.
namespace app::vendor {

inline constexpr const char* kUpdatePage = "https://korvel.example.com/update";
inline constexpr const char* kHomePage = "https://korvel.example.com/";
inline constexpr const char* kMapPage = "https://maps.example.org/?q=Korvel+Devices";
inline constexpr const char* kEmail = "support@korvel.example.com";
inline constexpr const char* kMessengerNumber1 = "+7 900 000-00-01";
inline constexpr const char* kMessengerNumber2 = "+7 900 000-00-02";
inline constexpr const char* kMessengerLogin = "korvel.support";
inline constexpr const char* kVendorName = "Korvel Devices";
inline constexpr const char* kStreetAddress = "1 Example Street, Example City";

}  // namespace app::vendor
