import QtQuick

// One vertical shake over 200 ms of a Translate; played on demand only.
SequentialAnimation {
    id: shake
    property Translate target
    NumberAnimation { target: shake.target; property: "y"; to: -8; duration: 50 }
    NumberAnimation { target: shake.target; property: "y"; to: 8; duration: 100 }
    NumberAnimation { target: shake.target; property: "y"; to: 0; duration: 50 }
}
