# zudured-cli publish: readings to an MQTT broker through libmosquitto
# (Debian's libmosquitto-dev), kept in a queue on disk while it is away.
find_package(PkgConfig REQUIRED)
pkg_check_modules(MOSQUITTO REQUIRED IMPORTED_TARGET GLOBAL libmosquitto)

target_sources(zudured_cli_core PRIVATE
  publish/BrokerUrl.h publish/BrokerUrl.cpp
  publish/BrokerLogin.h publish/BrokerLogin.cpp
  publish/Topics.h publish/Topics.cpp
  publish/HaDiscovery.h publish/HaDiscovery.cpp
  publish/SpoolQueue.h publish/SpoolQueue.cpp
  publish/MqttSession.h publish/MqttSession.cpp
  publish/TargetChannel.h publish/TargetChannel.cpp
  publish/Publisher.h publish/Publisher.cpp
  publish/PublishCommand.cpp)
target_link_libraries(zudured_cli_core PRIVATE PkgConfig::MOSQUITTO)
