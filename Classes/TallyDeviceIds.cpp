// The device identifiers of the report: two from the hardware address, one
// generated and kept in a file that all the user's applications share.

#include "TallyDeviceIds.h"
#include "TallyGuard.h"
#include "TallyLog.h"
#include "TallyMacAddress.h"
#include "TallyProtocolData.h"
#include "TallyStorage.h"
#include <io/detail/detail.h>
#include <io/std/FileUtil.h>
#include <linux/TallyPlatform.h>
#include <util/HardwareAddress.h>
#include <util/SHA1.h>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <stdexcept>
#include <sys/random.h>

namespace
{

constexpr uint32_t DIVISOR = 0xB2733599u;
// "ID" plus the 36-character UUID text makes 38.
constexpr size_t IDENTIFIER_LENGTH = 38;
// Eight hexadecimal checksum digits follow the identifier in the file, 46 characters in all.
constexpr size_t STORED_LENGTH = IDENTIFIER_LENGTH + 8;

std::string macText()
{
	char buffer[18];
	// "en0" is mapped by tallyGetMacAddress to the first Ethernet interface; with no interface the
	// text is empty.
	return tallyGetMacAddress(buffer, "en0");
}

/** Serialises read-and-replace of the shared identifier file within the process. Never destroyed. */
std::mutex& identifierMutex()
{
	static std::mutex* s_mutex = new std::mutex;
	return *s_mutex;
}

bool isHexText(std::string const& text)
{
	for (char c : text)
		if (!((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f')))
			return false;
	// Empty text is not hexadecimal, so an empty checksum always fails.
	return !text.empty();
}

} // namespace

char* tallyGetMacAddress(char* buffer, char const* interfaceName)
{
	buffer[0] = '\0';
	std::string name = interfaceName ? interfaceName : "";
	// Only the name "en0" is mapped; any other name is looked up as given.
	if (name == "en0")
		name = util::firstEthernetInterface();
	if (name.empty())
		return buffer;
	if (std::optional<util::HardwareAddress> address = util::hardwareAddress(name))
	{
		std::string text = util::hardwareAddressText(*address);
		// Copies the terminating zero too, so the caller's buffer must hold the text plus one
		// byte.
		std::memcpy(buffer, text.c_str(), text.size() + 1);
	}
	return buffer;
}

std::string TallyDeviceIds::hashData(std::string const& data)
{
	// Raw digest bytes, not text; tallyIDsList turns them into hex.
	return util::SHA1::rawDigest(data);
}

std::string TallyDeviceIds::hashDataToHexString(std::string const& data, size_t length)
{
	static char const HEX[] = "0123456789abcdef";
	std::string text;
	// Stops at the shorter of length and data. Each byte becomes two lowercase digits, so 0xA5
	// gives "a5" and 20 bytes give 40 characters.
	for (size_t i = 0; i < length && i < data.size(); ++i)
	{
		unsigned char b = static_cast<unsigned char>(data[i]);
		text += HEX[b >> 4];
		text += HEX[b & 15];
	}
	return text;
}

std::string TallyDeviceIds::getMACBasedUID()
{
	// A missing hardware address still yields a digest, of the fixed prefix and the platform name
	// alone.
	return hashData("IPHONE" + macText() + TallyPlatform::devicePlatform());
}

std::string TallyDeviceIds::getMACUID()
{
	return hashData(macText());
}

std::string TallyDeviceIds::generateCFUUID()
{
	unsigned char bytes[16];
	size_t got = 0;
	// getrandom may return fewer bytes than asked for, or be interrupted; the loop retries until
	// all 16 bytes are filled.
	while (got < sizeof(bytes))
	{
		ssize_t n = getrandom(bytes + got, sizeof(bytes) - got, 0);
		if (n < 0)
		{
			if (errno == EINTR)
				continue;
			throw std::runtime_error("no random bytes for an identifier");
		}
		got += static_cast<size_t>(n);
	}
	// Sets the version 4 and variant bits of a random UUID.
	bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
	bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
	char text[37];
	// 32 uppercase digits and 4 hyphens make 36 characters, plus the terminator, for 37.
	std::snprintf(text, sizeof(text), "%02X%02X%02X%02X-%02X%02X-%02X%02X-%02X%02X-%02X%02X%02X%02X%02X%02X", bytes[0], bytes[1], bytes[2], bytes[3],
	              bytes[4], bytes[5], bytes[6], bytes[7], bytes[8], bytes[9], bytes[10], bytes[11], bytes[12], bytes[13], bytes[14], bytes[15]);
	return text;
}

std::string TallyDeviceIds::generateCFUUIDBasedUID()
{
	return "ID" + generateCFUUID();
}

uint32_t TallyDeviceIds::generateCFUUIDBasedUIDChecksum(std::string const& identifier)
{
	// Long division in base 2, in place on the identifier's bits (bit 0 is
	// the top bit of the first byte); the carry stands for the bit above
	// the 32-bit window.
	std::vector<unsigned char> bits(identifier.begin(), identifier.end());
	size_t const n = bits.size() * 8;
	auto bit = [&](size_t i) { return (bits[i / 8] >> (7 - i % 8)) & 1u; };
	auto setBit = [&](size_t i, unsigned value) {
		unsigned char mask = static_cast<unsigned char>(1u << (7 - i % 8));
		bits[i / 8] = static_cast<unsigned char>(value ? bits[i / 8] | mask : bits[i / 8] & ~mask);
	};
	bool carry = false;
	uint32_t result = 0;
	// The n >= 32 test stops n - 32 from wrapping, so identifiers shorter than 4 bytes skip the
	// loop and give 0. A 38-byte identifier has 304 bits and so 273 window positions. result takes
	// the low 32 bits of each window minus DIVISOR, so the last window's value is returned.
	for (size_t i = 0; n >= 32 && i <= n - 32; ++i)
	{
		uint64_t window = carry ? 1ull << 32 : 0;
		for (size_t k = 0; k < 32; ++k)
			window |= static_cast<uint64_t>(bit(i + k)) << (31 - k);
		uint64_t difference = window - DIVISOR;
		result = static_cast<uint32_t>(difference);
		if (window >= DIVISOR)
		{
			if (carry)
			{
				setBit(i - 1, 0);
				carry = false;
			}
			carry = (difference >> 31) & 1u;
			for (size_t k = 0; k < 32; ++k)
				setBit(i + k, static_cast<unsigned>((difference >> (31 - k)) & 1u));
		}
		else
			carry = bit(i) != 0;
	}
	return result;
}

std::string TallyDeviceIds::getCFUUIDBasedUIDWithChecksum(std::string const& identifier)
{
	char checksum[9];
	// Zero-padded to eight uppercase digits, so the stored text is always 46 characters long.
	std::snprintf(checksum, sizeof(checksum), "%08X", generateCFUUIDBasedUIDChecksum(identifier));
	return identifier + checksum;
}

std::string TallyDeviceIds::sharedIdentifierFilePath()
{
	return io::detail::constructPath(TallyPlatform::userDataPath(), "tally.agent.pasteboard/tally.agent.uid");
}

std::string TallyDeviceIds::getCFUUIDBasedUIDAndStatus(uint8_t& status)
{
	std::lock_guard<std::mutex> lock(identifierMutex());
	std::string path = sharedIdentifierFilePath();
	std::optional<std::string> stored = TallyStorage::read(path);
	// Status 1 means no file, 4 a wrong length, 3 a wrong checksum and 2 a valid identifier; for
	// 1, 3 and 4 a new identifier is made.
	if (!stored)
		status = 1;
	else if (TallyProtocolData::utf16Length(*stored) != static_cast<long>(STORED_LENGTH))
	{
		status = 4;
		tallyLog("TallyAnalytics: shared identifier [%@] has %d bytes, not a stored identifier", {path, static_cast<int64_t>(stored->size())});
	}
	else
	{
		// The UTF-16 length can be 46 while the byte size differs when the text has non-ASCII
		// characters. The checksum is then left empty and fails, giving status 3.
		bool ascii = stored->size() == STORED_LENGTH;
		std::string identifier = stored->substr(0, IDENTIFIER_LENGTH);
		std::string checksum = ascii ? stored->substr(IDENTIFIER_LENGTH) : std::string();
		char expected[9];
		std::snprintf(expected, sizeof(expected), "%08X", generateCFUUIDBasedUIDChecksum(identifier));
		// Compares numeric values, so lowercase digits in the file are accepted as well.
		if (ascii && isHexText(checksum) && std::strtoul(checksum.c_str(), nullptr, 16) == std::strtoul(expected, nullptr, 16))
		{
			status = 2;
			return identifier;
		}
		status = 3;
		tallyLog("TallyAnalytics: shared identifier [%@] has a wrong checksum", {path});
	}
	std::string identifier;
	tallyGuard([&] {
		identifier = generateCFUUIDBasedUID();
		// Creates the directory part of the path, everything before the last '/'.
		io::detail::makeFolders(path.substr(0, path.rfind('/')));
		TallyStorage::write(path, getCFUUIDBasedUIDWithChecksum(identifier));
	});
	return identifier;
}

std::string TallyDeviceIds::tallyIDsList()
{
	uint8_t status = 0;
	// Gives "2:<40 hex>,4:<40 hex>,3:<38-character identifier>"; the status is not used.
	return "2:" + hashDataToHexString(getMACBasedUID(), 20) + ",4:" + hashDataToHexString(getMACUID(), 20) + ",3:" + getCFUUIDBasedUIDAndStatus(status);
}
