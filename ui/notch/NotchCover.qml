import QtQuick
import Larkspin

// The song's cover at one of the notch's sizes; the caller rounds it with cornerRadius.
ArtworkView {
    property QtObject viewModel

    artPath: viewModel ? viewModel.artPath : ""
    artURL: viewModel ? viewModel.artURL : ""
    reloadKey: viewModel ? viewModel.refreshURL : ""
    animateSwap: true
    fallbackURL: ""
    maxRetryAttempts: 5
}
