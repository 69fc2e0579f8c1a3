/*
 * Turns an operating-system error code and the system's message for it into one line of error
 * text: the message with trailing white space removed, followed by the code in parentheses. When
 * that leaves no message, codes in the WinHTTP range fall back to a built-in table of texts, since
 * the system table has none for them, and all other codes fall back to "Unknown error".
 */
#include "conventions/os_error_text.hpp"

#include "conventions/utf.hpp"

// Half-open range: 12000 and 12199 are WinHTTP codes, 12200 is not.
bool is_winhttp_code(std::uint32_t code) { return code >= 12000 && code < 12200; }

std::string_view winhttp_error_text(std::uint32_t code) {
    switch (code) {
        case 12001: return "No more handles could be generated at this time.";
        case 12002: return "The operation timed out.";
        case 12004: return "An internal error occurred in the Microsoft Windows HTTP Services.";
        case 12005: return "The URL is invalid.";
        case 12006: return "The URL does not use a recognized protocol.";
        case 12007: return "The server name or address could not be resolved.";
        case 12009: return "A requested option is invalid.";
        case 12015: return "The login attempt failed.";
        case 12017: return "The operation has been canceled.";
        case 12018: return "The handle supplied is not of the correct type.";
        case 12019: return "The handle is in the wrong state for the requested operation.";
        case 12029: return "A connection with the server could not be established.";
        case 12030: return "The connection with the server was terminated abnormally.";
        case 12037: return "The date in the certificate is invalid or has expired.";
        case 12038: return "The host name in the certificate is invalid or does not match.";
        case 12044: return "The server requires a client certificate.";
        case 12045: return "The certificate authority is invalid or incorrect.";
        case 12057: return "The revocation check failed.";
        case 12150: return "The requested header could not be located.";
        case 12152: return "The server returned an invalid or unrecognized response.";
        case 12156: return "The redirect failed.";
        case 12157: return "An error occurred in the secure channel support.";
        case 12169: return "The certificate is invalid.";
        case 12170: return "The certificate has been revoked.";
        case 12175: return "A security error occurred.";
        // A code inside the WinHTTP range but absent from this table, such as 12003, still gets a
        // WinHTTP text rather than "Unknown error".
        default: return "A WinHTTP error occurred.";
    }
}

std::string os_error_text(std::uint32_t code, std::wstring_view system_message) {
    // Example: code 5 with "Access is denied.\r\n" gives "Access is denied. (os error 5)"; code
    // 12002 with an empty message gives "The operation timed out. (os error 12002)".
    std::string message = trim_trailing_unicode_white_space(to_utf8(system_message));
    if (message.empty()) message = is_winhttp_code(code) ? winhttp_error_text(code) : "Unknown error";
    return message + " (os error " + std::to_string(code) + ")";
}
