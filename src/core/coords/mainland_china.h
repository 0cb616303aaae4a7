#pragma once

// Whether a position lies in mainland China or off its coast, where the maps published in China are shifted.

namespace kld2kml {

// Whether the WGS-84 position lies in mainland China, Hainan or the waters
// off their coasts, by a simplified outline: within some kilometres of a land
// border the answer may be the neighbour's. Hong Kong, Macau, Taiwan with
// Kinmen and Matsu, and the islands of the South China Sea are outside.
bool insideMainlandChina(double longitude, double latitude);

}  // namespace kld2kml
